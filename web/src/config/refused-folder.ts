// Whether the host refuses a folder the configuration shows: never picked in the folder dialog, or
// its grant lost with the scope file. Asked again whenever the folder shown changes or a folder is
// picked, since picking the same folder again is what mends its grant.
import { createEffect, createSignal, type Accessor } from "solid-js";

import { FileUtil } from "../foundation/file-util";

export function refusedFolder(folder: Accessor<string>, picks: Accessor<number>): Accessor<boolean> {
  const [refused, setRefused] = createSignal(false);
  let asked = 0;
  createEffect(() => {
    picks();
    const question = ++asked;
    // Only the answer to the last question counts.
    const f = folder(); console.log("PROBE", f); void FileUtil.isRefusedFolder(f).then((answer) => { console.log("ANSWER", f, answer); return question === asked && setRefused(answer); });
  });
  return refused;
}
