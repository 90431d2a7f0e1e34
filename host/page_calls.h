#pragma once
// What the host asks of the browser's page around the game (the browser build only).

#include <string>

namespace host {

/// In the browser: asks the page to start the game again in the language `code` (the page
/// fetches its pack and remembers the choice); true when it was asked. Elsewhere: false.
bool askPageToSwitchLanguage(const std::string& code);

/// In the browser: asks the page to save the files beside the store (the settings the corner
/// wrote) to its persisted storage. Elsewhere: nothing.
void askPageToKeepFiles();

}  // namespace host
