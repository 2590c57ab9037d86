#pragma once

// What every FormView must do on every kind of control, as one table, run
// against the fake view and the real windows alike. Each case starts from
// the window as it opens.

#include "form/Presenter.h"

#include <string>
#include <vector>

namespace tolvane::testing {

struct FormViewCase {
    form::Control control;
    const char* kind;
    form::Phrase text;        // Text() as the window starts, in its language
    std::string textAfterSet; // Text() after SetText("改过")
    bool checkedAfterSet;     // Checked() after SetChecked(true)
    int selection;            // Selection()
    int selectionAfterSet;    // Selection() after SetSelection(2), then SetSelection(3)
    bool splitsItems = false; // SetText("一\n二") makes two items
};

// An id past the table's end: reads as empty and changes nothing.
inline constexpr auto kNoSuchControl = static_cast<form::Control>(10000);

inline const std::vector<FormViewCase>& FormViewCases() {
    using form::Control;
    static const std::vector<FormViewCase> cases = {
        {Control::PppoePrefixLabel,
         "label",
         {"ADSL接口名", "PPPoE interface prefix"},
         "改过",
         false,
         -1,
         -1},
        {Control::PppoePrefix, "text field", form::Same("ADSL-"), "改过", false, -1, -1},
        {Control::Nth, "check box", form::Same("Check1"), "改过", true, -1, -1},
        {Control::Generate,
         "button",
         {"点击开始生成脚本", "Generate script"},
         "改过",
         false,
         -1,
         -1},
        {Control::Output, "output area", form::Same(" "), "改过", false, -1, -1},
        {Control::Version, "drop-down list", form::Same("3.x"), "3.x", false, 0, 2},
        {Control::Findings, "list box", form::Same(""), "改过", false, -1, -1, true},
        {kNoSuchControl, "no such control", form::Same(""), "", false, -1, -1},
    };
    return cases;
}

// Runs `c` on `view`; what differs from the table, one line each.
inline std::vector<std::string> CheckFormViewCase(form::FormView& view, const FormViewCase& c) {
    std::vector<std::string> wrong;
    const auto expect = [&](const char* what, const auto& seen, const auto& wanted) {
        if (seen != wanted) {
            wrong.push_back(std::string(c.kind) + ": " + what);
        }
    };
    expect("Text", view.Text(c.control), std::string(form::Say(c.text)));
    expect("Selection", view.Selection(c.control), c.selection);
    expect("Checked at start", view.Checked(c.control), false);
    view.SetChecked(c.control, true);
    expect("Checked after SetChecked(true)", view.Checked(c.control), c.checkedAfterSet);
    view.SetChecked(c.control, false);
    expect("Checked after SetChecked(false)", view.Checked(c.control), false);
    view.SetText(c.control, "改过");
    expect("Text after SetText", view.Text(c.control), c.textAfterSet);
    expect("Selection after SetText", view.Selection(c.control), c.selection);
    // Item 2 is the last of Combo1's three: 3 is past its end and changes nothing.
    view.SetSelection(c.control, 2);
    view.SetSelection(c.control, 3);
    expect("Selection after SetSelection", view.Selection(c.control), c.selectionAfterSet);
    if (c.splitsItems) {
        // Items one a line, none left from the text before.
        view.SetText(c.control, "一\n二");
        expect("Text after SetText of two items", view.Text(c.control), std::string("一\n二"));
    }
    // Neither may fail on any kind; what they do is seen through the window.
    view.SetEnabled(c.control, false);
    view.SetEnabled(c.control, true);
    view.Focus(c.control);
    return wrong;
}

} // namespace tolvane::testing
