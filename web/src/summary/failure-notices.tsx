// What the summary page could not do, shown where its views would be: the user must not take reports
// that could not be read or imported for days without mail.
import { For, useContext } from "solid-js";

import { I18nContext } from "../foundation/i18n-context";
import type { ImportFailure } from "./dmarc-import";

const NOTICE = "border-2 rounded p-2 border-red-700 break-words";

// The dictionary holds the whole sentence, so a translation may place the values where its
// language wants them.
function fillIn(template: string, values: Record<string, string>): string {
  return template.replace(/<(\w+)>/g, (placeholder, name: string) => values[name] ?? placeholder);
}

export function DatabaseFailureNotice(props: { reason: string }) {
  const { t } = useContext(I18nContext);
  return (
    <div id="database-failure" role="alert" class={NOTICE}>
      {fillIn(t("The report database cannot be read: <reason>", "Summary"), { reason: props.reason })}
    </div>
  );
}

// A folder never picked, or whose grant went with the scope file, is mended only by picking it again.
export function ImportFailureNotices(props: { failures: ImportFailure[] }) {
  const { t } = useContext(I18nContext);
  return (
    <For each={props.failures}>
      {(failure) => (
        <div role="alert" data-domain={failure.domain} class={NOTICE}>
          {failure.refusedFolder === undefined
            ? fillIn(t("Reports of <domain> could not be imported: <reason>", "Summary"), { ...failure })
            : fillIn(
                t("The program may not use the folder <folder> of <domain>: pick it again with its Select button on the configuration page.", "Summary"),
                { domain: failure.domain, folder: failure.refusedFolder },
              )}
        </div>
      )}
    </For>
  );
}
