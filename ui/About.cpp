#include "About.h"

#include "tolvane/credits.h"

#include <QStringList>

namespace tolvane::ui {

QString AboutTitle() {
    return QStringLiteral("关于：");
}

QString AboutText() {
    return QStringList{
        QStringLiteral("作者：") + QString::fromUtf8(TOLVANE_AUTHOR),
        QStringLiteral("感谢捐助："),
        QString::fromUtf8(TOLVANE_DONORS_1),
        QString::fromUtf8(TOLVANE_DONORS_2),
        QStringLiteral("（排名不分先后）"),
        QStringLiteral("程序编写日期：2010/09/08"),
    }
        .join(QStringLiteral("\r\n"));
}

QString HomePage() {
    return QString::fromUtf8(TOLVANE_HOMEPAGE);
}

QString WindowCaption() {
    return QStringLiteral("Tolvane1.0  作者：") + QString::fromUtf8(TOLVANE_AUTHOR);
}

} // namespace tolvane::ui
