#include "text/messages.h"

#include "text/utf8_gbk.h"

namespace zefra {

namespace {

Text Gbk(const char* utf8, CodePage& codePage) {
    return Utf8ToGbk(BytesFromText(utf8), codePage);
}

} // namespace

Messages::Messages(CodePage& codePage)
    : connectFailed(Gbk("连接服务器失败！请稍后在试！", codePage)),
      emptyLink(Gbk("对不起，请输入内容", codePage)),
      uploadNotice(
          Gbk("打开网站后.尽量使用360或者谷歌浏览器！点BT上传后 得到BT加密字符，然后使用软件播放",
              codePage)),
      unshowableAddress(Gbk("无法显示该地址：只能显示 http 或 https 网址。", codePage)),
      configSignatureInvalid(Gbk("配置签名无效！", codePage)),
      browserUnavailable(Gbk("无法创建浏览器控件！", codePage)),
      recentLinksUnsaved(Gbk("无法保存播放记录！本次运行不再提示。", codePage)),
      filterListsNotReady(Gbk("广告过滤列表尚未就绪，本次播放暂不过滤。", codePage)),
      unreachableBefore_(Gbk("无法连接解析服务（", codePage)),
      unreachableAfter_(Gbk("），请稍后再试！", codePage)) {}

Text Messages::ServiceUnreachable(const Text& host) const {
    return unreachableBefore_ + host + unreachableAfter_;
}

} // namespace zefra
