// The texts that the system shows, in GBK. The sources hold them in UTF-8; the program
// converts them once, with its code page, when it builds its context.
#pragma once

#include "text/code_page.h"
#include "text/text.h"

namespace zefra {

struct Messages {
    explicit Messages(CodePage& codePage);

    Text connectFailed; // 连接服务器失败！请稍后在试！
    Text emptyLink;     // 对不起，请输入内容
    Text uploadNotice;  // 打开网站后.尽量使用360或者谷歌浏览器！...
    // An address that is not http or https is never shown in the page.
    Text unshowableAddress; // 无法显示该地址：只能显示 http 或 https 网址。
    // A build that trusts a key refuses a configuration without its valid signature.
    Text configSignatureInvalid; // 配置签名无效！
    // Where the system's browser control cannot be made, the window goes on without it.
    Text browserUnavailable; // 无法创建浏览器控件！
    // Said once a run, the first time the played links cannot be kept.
    Text recentLinksUnsaved; // 无法保存播放记录！本次运行不再提示。
    // A play that found the filter lists still not read after waiting for them.
    Text filterListsNotReady; // 广告过滤列表尚未就绪，本次播放暂不过滤。
    // A play request that reached no parse service, naming the service's host.
    Text ServiceUnreachable(const Text& host) const; // 无法连接解析服务（host），请稍后再试！

private:
    Text unreachableBefore_;
    Text unreachableAfter_;
};

} // namespace zefra
