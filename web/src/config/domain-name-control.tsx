// The domain name: a text field while adding, else the select of stored domains, else a notice.
import { For, Match, Switch, useContext } from "solid-js";

import { I18nContext } from "../foundation/i18n-context";

export interface DomainNameControlProps {
  adding: boolean;
  domainNames: string[];
  currentDomain: string;
  /** The field's text, when it is left or Enter is pressed after an edit. */
  onNameReported: (name: string) => void;
  onDomainChosen: (name: string) => void;
}

export function DomainNameControl(props: DomainNameControlProps) {
  const i18n = useContext(I18nContext);
  return (
    <Switch fallback={<span class="grow p-1 border-2 rounded">{i18n.t("No domain exists", "Config")}</span>}>
      <Match when={props.adding}>
        <input
          type="text"
          class="grow p-1 border-2 rounded bg-inherit"
          onChange={(event) => props.onNameReported(event.currentTarget.value)}
        />
      </Match>
      <Match when={props.domainNames.length > 0}>
        <select class="grow p-1 bg-inherit border-2 rounded" onChange={(event) => props.onDomainChosen(event.currentTarget.value)}>
          <For each={props.domainNames}>
            {(name) => (
              <option class="bg-black" value={name} selected={name === props.currentDomain}>
                {name}
              </option>
            )}
          </For>
        </select>
      </Match>
    </Switch>
  );
}
