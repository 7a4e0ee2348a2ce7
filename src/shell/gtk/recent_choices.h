#pragma once
// GTK's file chooser notes every folder or file chosen in it in the desktop's recently used files
// (recently-used.xbel), a moment after the choice, and cannot be told not to: the one setting for it,
// gtk-recent-files-enabled, empties the person's whole list when the list is next written. So what a
// chooser of this program noted there is taken out again as soon as it shows up, when the list did
// not hold it before the chooser opened and no other program has noted it meanwhile. Main thread only.

#include <set>
#include <string>
#include <vector>

namespace vardeko {

class RecentChoices {
public:
    using Listed = std::set<std::string>;

    // What the list holds before a chooser opens.
    static Listed listed();
    // The chooser, opened when the list held `before`, gave `paths`: the new ones go once they show up.
    static void take_out(const std::vector<std::string>& paths, const Listed& before);
};

}  // namespace vardeko
