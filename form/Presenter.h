#pragma once

// What the window's commands and boxes do, on a narrow view of the controls,
// so the Qt and the Win32 window behave alike and are tested once.

#include "form/Accounts.h"
#include "form/ControlTable.h"
#include "form/Memory.h"
#include "router/Fill.h"
#include "router/RouterConfig.h"
#include "script/RouterOsScript.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::form {

// A kind of file the file dialog offers: its name and its patterns, separated
// by blanks ("*.rsc *.txt").
struct FileType {
    std::string name;
    std::string patterns;
};

// What a modal box's icon says: a fact, something to look at, or a refusal.
enum class BoxIcon { Information, Warning, Error };

// The controls by their ids in the control table. Texts are UTF-8.
//
// Every window behaves alike on every kind of control:
// - Text: a label's, field's or output area's text, a button's or box's
//   caption, a drop-down list's chosen item, a list box's items one a line.
// - SetText: the same, but a drop-down list keeps its items.
// - Checked, SetChecked: a check box's state; false and nothing elsewhere.
// - Selection: a drop-down list's chosen item from 0; -1 elsewhere.
// - SetSelection: chooses a drop-down list's item without reporting a Click;
//   nothing elsewhere or for an index past its items.
// - Focus: only controls in the tab order take it.
// - SetEnabled: every control.
// An id with no row reads as empty (-1, false) and changes nothing.
class FormView {
public:
    virtual ~FormView() = default;

    virtual std::string Text(Control control) const = 0;
    virtual void SetText(Control control, const std::string& text) = 0;
    virtual bool Checked(Control control) const = 0;
    virtual void SetChecked(Control control, bool checked) = 0;
    virtual void Focus(Control control) = 0;
    virtual void SetEnabled(Control control, bool enabled) = 0;
    virtual int Selection(Control control) const = 0;
    virtual void SetSelection(Control control, int index) = 0;

    // The modal line accounts dialog on `accounts`; true, with `accounts` as
    // edited, when the user pressed OK. OK runs `check` on the values as
    // they are: on a fault the dialog says what it is, puts the focus where
    // it is and stays open.
    virtual bool EditAccounts(Accounts& accounts, const AccountsCheck& check) = 0;

    // Empties the clipboard, then puts `text` on it as plain text.
    virtual void CopyToClipboard(const std::string& text) = 0;
    // A modal box with `icon` and one OK; returns once closed.
    virtual void ShowBox(BoxIcon icon, const std::string& title, const std::string& text) = 0;
    void ShowInformation(const std::string& title, const std::string& text) {
        ShowBox(BoxIcon::Information, title, text);
    }
    void ShowWarning(const std::string& title, const std::string& text) {
        ShowBox(BoxIcon::Warning, title, text);
    }
    void ShowError(const std::string& title, const std::string& text) {
        ShowBox(BoxIcon::Error, title, text);
    }
    // The findings' details: a box like ShowInformation's that also offers to
    // copy `commands` (one a line) when there are any, and copies them when
    // asked. A view with no such button shows the box alone.
    virtual void ShowDetails(const std::string& title, const std::string& text,
                             const std::string& commands) {
        (void)commands;
        ShowInformation(title, text);
    }
    // Asks the system to open `address`; the outcome is not reported.
    virtual void OpenWebPage(const std::string& address) = 0;
    // The modal dialog that opens a file, offering `types` in order, in
    // `folder` (empty: where the system chooses); the chosen file's path
    // (UTF-8), or nothing when the user cancelled.
    virtual std::optional<std::string> ChooseFile(const std::string& title,
                                                  const std::vector<FileType>& types,
                                                  const std::string& folder) = 0;
};

// The version that item `index` of the version list stands for; 3.x for an
// index past the items.
RouterOsVersion VersionAt(int index);
// The version note's text for a version.
std::string VersionNote(RouterOsVersion version);
// What the version's note says once `copied` is on the clipboard.
std::string CopiedNote(std::string_view copied);

// `text` without the blanks and tabs around it: how a number field is read.
std::string Trimmed(std::string_view text);

// The title of the box that says what is wrong with the input.
std::string InputErrorTitle();
// What is wrong with the input, in the window's language, naming the field;
// for a line's uplink, `cell`'s column when given.
std::string DescribeInputError(const InputError& error);
// The control that holds the input `field`; none for the line accounts.
std::optional<Control> ControlOf(InputField field);

class Presenter {
public:
    explicit Presenter(FormView& view) : view_(view) {}

    // What an event on a control does: one row per control and event that
    // takes one. A field's Change is no row: every field's refreshes alike.
    struct CommandRow {
        Control control;
        Event event;
        void (Presenter::*action)();
    };
    static std::span<const CommandRow> Commands();

    // Puts back what `memory` kept from the last run (the version, the mode,
    // the fields, the line accounts without passwords) and keeps every later
    // change there. With nothing kept, the window stays as it starts.
    void Recall(Memory& memory);

    // What `event` on `control` does; nothing for events no command takes.
    // A Change reported while a command of this presenter runs is its own
    // doing and is left to that command.
    void Handle(Control control, Event event);

    // Reads the router's export at `path` (UTF-8), as a file dropped on the
    // window or chosen in the file dialog: fills in what it shows and lists
    // what would clash. A file that is refused leaves everything as it was.
    void ReadExport(const std::string& path);

    // What the next script is made from: the fields, the chosen version and,
    // for 6.x/7.x, the line accounts and what the export read decides that
    // no field holds (the uplinks it keeps, where the lines' distances
    // start, and the header's notes on what was filled in).
    ScriptRequest ReadRequest() const;

    // True while the output area shows a script that the values no longer
    // give: greyed, and Copy refuses it.
    bool ScriptIsStale() const;

private:
    // Nth and Pcc exclude each other: ticking one clears the other.
    void NthTicked();
    void PccTicked();
    void ModeTicked(Control other);
    void Generate();
    void Clear();
    void Copy();
    // The note under the version says which version the script is for again,
    // in place of what Copy said there.
    void ShowVersionNote();
    void About();
    void EditAccounts();
    void Undo();
    void ShowStatus();
    void VersionChosen();
    void ChooseExport();
    void ValuesChanged();
    // Shows every line of the findings list whole, with what to do.
    void ShowFindings();
    // A list file chosen for steering row 1, 2 or 3 joins that row's values.
    void ChooseList1();
    void ChooseList2();
    void ChooseList3();
    void ChooseList(std::size_t row);
    // Steering and the classifier are greyed where no script takes them:
    // steering for 3.x, the classifier for 3.x and nth.
    void SteeringEnabled();

    // What is wrong with a steering row, in the window's language, and the
    // control to put the focus in.
    struct SteerProblem {
        Control at;
        std::string message;
    };
    // The steering rows that hold a rule, in order, as tolvane-script's
    // --steer options give them, their lists read; `rows` gets each rule's
    // row. The first row's problem goes to `problem` when given; such a row
    // is left out.
    std::vector<SteerRule> SteeringRules(std::vector<std::size_t>& rows,
                                         std::optional<SteerProblem>* problem) const;
    // The generator's refusal of a steering rule, named by its row.
    SteerProblem DescribeSteerError(const InputError& error) const;
    // The notices' fields into a 6.x/7.x request, as tolvane-script's
    // --notify, --notify-body and --notify-hold give them; nothing when the
    // notices' field is blank.
    void AddNotices(ScriptRequest& request) const;
    // What the window refuses in the notices before the generator sees them:
    // an empty item, a hold-down that is no number.
    std::optional<SteerProblem> NoticeProblem() const;

    // One entry of the findings list: its line, and the whole text the
    // details show.
    struct Item {
        std::string line;
        std::string details;
        bool error = false;
        std::string command; // the router command its details suggest; empty: none
    };
    // What was read and found for `request`: the export's lines, then what
    // CheckRequest finds; nothing when no export is read.
    std::vector<Item> Findings(const ScriptRequest& request) const;
    // The findings list, the output area's greying and, while it shows the
    // findings, the output area, all for the values as they are now.
    void Refresh();
    // Puts the values the export filled in back to the window's defaults,
    // where they still hold what it filled in; says in `given` which of them
    // the user set.
    void Unfill(router::ExplicitFields& given);
    // Forgets the export: the window is as before it was read, what the user
    // typed kept.
    void ForgetExport();
    // The forget command: ForgetExport, and the findings it showed go.
    void Forget();
    // Fills in what the export read shows and the user has not typed, in
    // place of what the last fill put in; with `lineCount`, the line count
    // too, from the router's uplinks, unless the user typed one.
    void FillFromExport(bool lineCount);
    // Whether every counted line has its own port or kind.
    bool LinesGiven() const;
    // ReadRequest with `accounts` for the dialog's values.
    // `count`, when not 0, stands for the line count the window shows.
    ScriptRequest RequestWith(const Accounts& accounts, std::size_t count = 0) const;
    // The line accounts' part of a 6.x/7.x request: logins, weights, WAN
    // interfaces, probes, the WAN list and the direct destinations.
    void AddAccounts(ScriptRequest& request, const Accounts& accounts) const;

    // What is wrong with the dialog's `edited` values, for the main window's
    // values as they are; nothing for a problem in the main window's fields,
    // which Generate names.
    std::optional<AccountsFault> CheckAccounts(const Accounts& edited) const;
    // The accounts with the rows as the dialog shows them: a default WAN
    // name shown as such is no name of its own.
    Accounts AsKept(Accounts edited) const;

    // The request of ReadRequest, or what is wrong with the dialog's settings
    // or, with `steering`, the steering rows and the notices; without, a
    // request with no notices, as the undo and the status script take.
    std::optional<ScriptRequest> ReadCheckedRequest(bool steering);
    // Says what is wrong and focuses the field that holds it.
    void Refuse(const InputError& error);
    // Puts the script for `request` in the output area, or says what is wrong
    // and focuses that field, leaving the output as it was. False on refusal.
    // Shows the script; the lines its provider will refuse go to `warnings`.
    bool ShowScript(const ScriptRequest& request, std::vector<std::string>& warnings);

    // Writes the values Recall puts back to memory_, when there is one.
    void Remember();
    // The folder kept under `key`, where the file dialog opens; empty for none.
    std::string Folder(const char* key) const;
    // Keeps the folder of `path` under `key`.
    void KeepFolder(const char* key, const std::string& path);

    FormView& view_;
    Memory* memory_ = nullptr;
    // Kept for this run only; more rows than lines when the count shrank. A
    // row's WAN interface is kept empty while it is the default name, so that
    // it follows 外网接口名.
    Accounts accounts_;

    // The router's export read last; kept until another file is read or
    // it is forgotten.
    std::optional<router::RouterConfig> router_;
    // Its own uplinks, kept ahead of the lines unless a line uses one.
    std::vector<router::Uplink> uplinks_;
    int distanceBase_ = 1;
    // The values it filled in, in the order tolvane-script names them in the
    // script's header; a note stays while its value does.
    std::vector<router::FillChoice> applied_;

    // The script in the output area and what made it, so that a change of
    // the values it came from marks it out of date; none when the area
    // shows no script.
    struct ShownScript {
        std::string text;
        bool undo = false;
        bool status = false;
    };
    std::optional<ShownScript> shown_;
    // The lines of the shown script its provider will refuse.
    std::vector<std::string> warnings_;
    // The output area shows the findings whole, as reading an export leaves it.
    bool outputShowsFindings_ = false;
    // What the note under the version says: the version's own text, what Copy
    // took (`copied_`), or which box Generate wants ticked.
    enum class Note { Version, Copied, TickAMode };
    Note note_ = Note::Version;
    std::string copied_;
    // A command runs: the Changes it causes are its own.
    bool busy_ = false;
    // The findings list's lines that come from reading it: which file, and
    // what was filled in from it, each with its whole text (empty: the line).
    std::vector<std::pair<std::string, std::string>> readLines_;
    // What the last fill chose or could not, listed under readLines_.
    std::vector<router::FillChoice> fillChoices_;
    // The user typed in the line count: an export no longer sets it.
    bool countTyped_ = false;
    // The line count the export was last filled in for.
    std::optional<int> fillCount_;
    // What the export filled in, so that the next file replaces these values
    // but never one the user typed. Version 0: 3.x, the window's own start.
    struct Filled {
        int version = 0;
        std::string lines;
        std::string lan;
        std::string wanList;
        std::vector<std::string> wans;
        std::vector<std::string> users;
        // The lines' uplinks; while any is filled in, the request gives every
        // line's, as tolvane-script does.
        std::vector<std::optional<Uplink>> uplinks;
    } filled_;
};

} // namespace tolvane::form
