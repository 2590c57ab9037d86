#pragma once

// The reader of menus: what each export command line, continuations joined,
// says about the router, gathered into a RouterConfig.

#include "router/RouterConfig.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace tolvane::router {

class MenuReader {
public:
    // Fills `config`, which must outlive the reader; its menus list starts
    // with "/".
    explicit MenuReader(RouterConfig& config);
    ~MenuReader();
    MenuReader(const MenuReader&) = delete;
    MenuReader& operator=(const MenuReader&) = delete;

    // One logical line: a comment, a menu, a command or a menu and its
    // command. Returns false when it ends inside a quote or bracket.
    bool Line(std::string_view text, std::uint32_t lineNumber);

    bool SawMenu() const;
    // The line of a "# tolvane…" comment before any menu: Tolvane's own header.
    std::uint32_t TolvaneHeader() const;

    // Drops what the export removed and adds the interfaces only named by
    // others; call once, after the last line.
    void Finish();

private:
    class State;
    std::unique_ptr<State> state_;
};

} // namespace tolvane::router
