// The benchmarks' yardstick for an answer: a plain libcurl easy handle that keeps the
// body in memory, as a program of a few lines would.
#pragma once

#include <curl/curl.h>
#include <string>

namespace zefra::bench {

inline std::size_t AppendCurlBody(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

inline std::string CurlBody(const std::string& url) {
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendCurlBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return body;
}

} // namespace zefra::bench
