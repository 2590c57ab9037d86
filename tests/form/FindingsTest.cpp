// Every finding code reads in both of the window's languages.

#include "form/Findings.h"
#include "form/Language.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane::form {
namespace {

TEST(FindingTexts, EveryCodeHasALineAndDetailsInBothLanguages) {
    const Language before = CurrentLanguage();
    for (const Language language : {Language::Chinese, Language::English}) {
        SetLanguage(language);
        for (std::size_t n = 0; n < router::kFindingCodeCount; ++n) {
            const auto code = static_cast<router::FindingCode>(n);
            SCOPED_TRACE(std::string(router::CodeName(code)) +
                         (language == Language::English ? " en" : " zh"));
            const router::Finding finding{
                router::Severity::Warning, code, {{"message", "refused"}}};
            const std::string tag = "[" + std::string(router::CodeName(code)) + "]";
            const std::string line = FindingLine(finding, {});
            const auto at = line.find(tag);
            ASSERT_NE(at, std::string::npos) << line;
            // The tag's colon and then what the finding is about.
            EXPECT_GT(line.size(), at + tag.size() + 3) << line;
            EXPECT_NE(FindingDetails(finding, {}).find(tag), std::string::npos);
            EXPECT_GT(DescribeFinding(finding).size(), tag.size() + 4);
        }
    }
    SetLanguage(before);
}

} // namespace
} // namespace tolvane::form
