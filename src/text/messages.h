// The texts that the system shows, in GBK. The sources hold them in UTF-8; they are
// converted once, at first use.
#pragma once

#include "text/text.h"

namespace zefra::messages {

const Text& ConnectFailed(); // 连接服务器失败！请稍后在试！
const Text& EmptyLink();     // 对不起，请输入内容
const Text& UploadNotice();  // 打开网站后.尽量使用360或者谷歌浏览器！...

} // namespace zefra::messages
