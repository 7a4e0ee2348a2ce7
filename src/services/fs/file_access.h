#pragma once
// What the page's file requests may reach: the file service's scope, the request scopes, and the
// files and folders granted at run time. The fixed scopes are prepared once, when the file service
// is set up; the run-time grants are prepared as they are made.

#include <map>
#include <string>
#include <vector>

#include "services/fs/file_scope.h"
#include "shell/file_grants.h"
#include "shell/permission_set.h"

namespace vardeko {

// What a request does with a path: reads it; moves a file away from it; moves a file onto it; writes
// the file. A read reaches what the user granted (folders and files of the dialogs and drops, this
// run or an earlier one) and the fixed scopes' entries (the program's language files). A move and a
// write touch no protected file or folder; a move reaches only what lies inside a folder the user
// granted, a write only a file the user chose in this run's save dialog, and no file is moved onto
// such a file.
enum class FileUse { Read, Move, MoveInto, Write };

class FileAccess {
public:
    FileAccess(const PermissionSet& permissions, const std::string& service, const KnownFolders& folders,
               const FileGrants& grants);

    // Whether a request that holds these grants may act on the path (in its checked form): no deny
    // entry of any part reaches it, an allow entry of one of them does (for a move, a folder grant;
    // for a write, the save dialog's grant), and a move or write touches no protected file or a
    // folder that holds one.
    bool allows(const std::string& checked, const std::vector<const RequestGrant*>& request_grants, FileUse use) const;

    const KnownFolders& folders() const { return folders_; }

private:
    const KnownFolders& folders_;
    const FileGrants& grants_;
    FileScope service_scope_;
    std::map<int, FileScope> request_scopes_;
};

}  // namespace vardeko
