#include "Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace tolvane::ui {

void InstallSongFontSubstitutes() {
    // SimSun's metrics first (AR PL UMing matches them), then any font that
    // claims Simplified Chinese.
    QStringList candidates = {
        QStringLiteral("SimSun"),           QStringLiteral("NSimSun"),
        QStringLiteral("AR PL UMing CN"),   QStringLiteral("AR PL UMing TW"),
        QStringLiteral("AR PL SungtiL GB"), QStringLiteral("Noto Serif CJK SC"),
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
    };
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
        if (!candidates.contains(family)) {
            candidates << family;
        }
    }
    for (const char* name : {"宋体", "新宋体"}) {
        const QString family = QString::fromUtf8(name);
        QFont::removeSubstitutions(family);
        QFont::insertSubstitutions(family, candidates);
    }
}

} // namespace tolvane::ui
