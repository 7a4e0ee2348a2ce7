// Shown by the summary page in place of its views while no domain is configured.
import { useContext } from "solid-js";

import { I18nContext } from "../foundation/i18n-context";

export function ConfigMissingNotice() {
  const { t } = useContext(I18nContext);
  return (
    <div class="flex flex-col gap-y-2 items-center">
      <div>{t("Configuration not exists", "Summary")}</div>
      <div class="border-2 rounded p-0 hover:bg-gray-700">
        {/* The router follows the page's own links without loading the page anew. */}
        <a href="/config" class="px-3 py-2 inline-block">
          {t("Configure", "Summary")}
        </a>
      </div>
    </div>
  );
}
