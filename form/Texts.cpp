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

std::string AccountsLineHeading() {
    return "线路";
}

std::string AccountsWanHeading() {
    return "外网接口";
}

std::string AccountsUserHeading() {
    return "用户名";
}

std::string AccountsPasswordHeading() {
    return "密码";
}

std::string AccountsWeightHeading() {
    return "权重";
}

std::string AccountsProbeHeading() {
    return "探测地址";
}

std::string ShowPasswordsText() {
    return "显示密码";
}

std::string WanListText() {
    return "加入接口列表";
}

std::string DirectText() {
    return "不参与负载的目的网段";
}

std::string OkText() {
    return "确定";
}

std::string CancelText() {
    return "取消";
}

} // namespace tolvane::form
