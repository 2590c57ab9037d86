#include "form/Texts.h"

#include "tolvane/credits.h"

namespace tolvane::form {

std::string WindowCaption() {
    return std::string("Tolvane1.0  作者：") + TOLVANE_AUTHOR;
}

std::string AboutTitle() {
    return "关于：";
}

std::string AboutText() {
    return std::string("作者：") + TOLVANE_AUTHOR + "\r\n" + "感谢捐助：" + "\r\n" +
           TOLVANE_DONORS_1 + "\r\n" + TOLVANE_DONORS_2 + "\r\n" + "（排名不分先后）" + "\r\n" +
           "程序编写日期：2010/09/08";
}

std::string HomePage() {
    return TOLVANE_HOMEPAGE;
}

std::string AccountsTitle() {
    return "线路账号";
}

std::string OkText() {
    return "确定";
}

std::string CancelText() {
    return "取消";
}

std::string ExportTitle() {
    return "读取路由器配置";
}

std::string ExportFilesText() {
    return "RouterOS导出文件";
}

std::string AllFilesText() {
    return "所有文件";
}

std::string ExportRefused(const std::string& file, const std::string& why) {
    return "无法读取" + file + "：" + why;
}

std::string ExportRead(const std::string& file, const std::string& version) {
    return "已读取" + file +
           (version.empty() ? "（未注明RouterOS版本）" : "（RouterOS " + version + "）");
}

std::string ExportTruncated() {
    return "警告：文件在一条命令中途结束，只读取了完整的部分";
}

std::string ExportClashTitle() {
    return "与路由器配置冲突";
}

std::string ExportClash(const std::string& errors) {
    return "路由器配置中有以下错误，未生成脚本：\r\n" + errors;
}

} // namespace tolvane::form
