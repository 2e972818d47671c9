#pragma once

class TextBuffer;

// The user's standard folders by the XDG base-directory and xdg-user-dirs conventions.
// Environment values that are empty or not absolute are ignored, as those conventions ask.
// A result is empty only when not even the home folder can be found.

// $HOME, else the password database's entry for the real user.
void HomeFolder(TextBuffer& folder);
// $XDG_CONFIG_HOME, else <home>/.config.
void ConfigHomeFolder(TextBuffer& folder);
// The first absolute entry of $XDG_CONFIG_DIRS, else /etc/xdg.
void SystemConfigFolder(TextBuffer& folder);
// XDG_<key>_DIR of <config home>/user-dirs.dirs (key "DESKTOP", "MUSIC", ...), else
// <home>/<fallbackName>.
void UserDirFolder(const char* key, const char* fallbackName, TextBuffer& folder);

// The last valid XDG_<key>_DIR="..." line of the text of a user-dirs.dirs file, with a
// leading $HOME replaced by home and trailing "/" removed. Values that are neither
// "$HOME..." nor absolute are skipped. False when there is none.
bool FindUserDir(const char* fileText, const char* key, const char* home, TextBuffer& folder);
