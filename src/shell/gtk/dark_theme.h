#pragma once
// What the toolkit draws for the page in the program's window (a select's list, a date field's
// calendar, the window's dialogs) in the dark form in which the page draws itself, whatever the
// desktop's own theme.

namespace vardeko {

// Before the first window: the toolkit draws what it has drawn in the theme it had then.
void prefer_dark_theme();

}  // namespace vardeko
