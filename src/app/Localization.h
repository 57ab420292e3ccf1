#pragma once

class QCoreApplication;

// The interface speaks Simplified Chinese, and so does everything around it.
namespace Localization {

// Qt's own dialogs and buttons in Chinese, and, when the environment names no
// language (the C or POSIX locale), dates and numbers in Chinese too rather than
// in C's English. A language the user set keeps its dates and numbers. Call
// once, after the application object and before any window.
void install(QCoreApplication& application);

// Whether the environment names no language for messages: LC_ALL, else
// LC_MESSAGES, else LANG is unset, C or POSIX (with any codeset, as in C.UTF-8).
bool environmentNamesNoLanguage();

} // namespace Localization
