// Whether the host refuses a folder the configuration shows: never picked in the folder dialog, or
// its grant lost with the scope file. Asked again whenever the folder shown changes or a folder is
// picked, since picking the same folder again is what mends its grant.
import { createResource, type Accessor } from "solid-js";

import { FileUtil } from "../foundation/file-util";

export function refusedFolder(folder: Accessor<string>, picks: Accessor<number>): Accessor<boolean> {
  // Only the answer to the last question counts; until it comes, the one before stands.
  const [refused] = createResource(() => [folder(), picks()] as const, ([asked]) => FileUtil.isRefusedFolder(asked), {
    initialValue: false,
  });
  return () => refused.latest;
}
