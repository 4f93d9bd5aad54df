#include "text/messages.h"

#include "text/utf8_gbk.h"

namespace zefra::messages {

namespace {

Text Gbk(const char* utf8) {
    return Utf8ToGbk(BytesFromText(utf8));
}

} // namespace

const Text& ConnectFailed() {
    static const Text text = Gbk("连接服务器失败！请稍后在试！");
    return text;
}

const Text& EmptyLink() {
    static const Text text = Gbk("对不起，请输入内容");
    return text;
}

const Text& UploadNotice() {
    static const Text text =
        Gbk("打开网站后.尽量使用360或者谷歌浏览器！点BT上传后 得到BT加密字符，然后使用软件播放");
    return text;
}

} // namespace zefra::messages
