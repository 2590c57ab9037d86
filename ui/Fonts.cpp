#include "ui/Fonts.h"

#include "form/ControlTable.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

namespace tolvane::ui {

void InstallSongFontSubstitutes() {
    // SimSun's metrics first (AR PL UMing matches them), then other CJK fonts
    // Debian ships.
    QStringList candidates = {
        QStringLiteral("SimSun"),           QStringLiteral("NSimSun"),
        QStringLiteral("AR PL UMing CN"),   QStringLiteral("AR PL UMing TW"),
        QStringLiteral("AR PL SungtiL GB"), QStringLiteral("Noto Serif CJK SC"),
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
    };
    // Asking every family for its writing systems is slow; only do it when
    // none of the known Song-style fonts is installed.
    if (std::none_of(candidates.cbegin(), candidates.cend(), QFontDatabase::hasFamily)) {
        candidates << QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    }
    for (const char* name : {"宋体", "新宋体"}) {
        const QString family = QString::fromUtf8(name);
        QFont::removeSubstitutions(family);
        QFont::insertSubstitutions(family, candidates);
    }
}

QFont ScriptFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(form::kWindowFont.points);
    return font;
}

} // namespace tolvane::ui
