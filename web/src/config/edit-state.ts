// What the configuration page derives from its form and the stored domains: the mode and what may be saved.
import { storedConfig, type DomainMap } from "../foundation/configuration";
import { DomainConfigUtil, type DomainConfig } from "../foundation/domain-config";

export interface EditState {
  /** A new domain is being entered. */
  adding: boolean;
  /** The domain that Save, Delete and `usedElsewhere` act on; while adding, the name last reported. */
  currentDomain: string;
  /** What the form shows and edits. */
  editedConfig: DomainConfig;
}

export type EditMode = "viewing" | "modified" | "adding";

/** Which folder a "Select" button sets. */
export type FolderKind = "source" | "processed";

/**
 * Whether a domain other than the current one has this path as a folder. Paths are compared as
 * texts: letter case and a trailing separator make another folder.
 */
export function usedElsewhere(domains: DomainMap, currentDomain: string, path: string): boolean {
  return Object.entries(domains).some(
    ([name, domain]) => name !== currentDomain && (domain.pathSource === path || domain.pathProcessed === path),
  );
}

export function modeOf(domains: DomainMap, state: EditState): EditMode {
  if (state.adding) return "adding";
  const stored = storedConfig(domains, state.currentDomain);
  return stored && !DomainConfigUtil.areSame(state.editedConfig, stored) ? "modified" : "viewing";
}

export function canSave(domains: DomainMap, state: EditState): boolean {
  const { adding, currentDomain, editedConfig } = state;
  if (adding && (currentDomain === "" || storedConfig(domains, currentDomain))) return false;
  if (!DomainConfigUtil.isLegitDomainConfig(editedConfig)) return false;
  return !usedElsewhere(domains, currentDomain, editedConfig.pathSource) && !usedElsewhere(domains, currentDomain, editedConfig.pathProcessed);
}

/**
 * The form at mount and after Save, Delete or Cancel, no longer adding: the current domain's stored
 * values, else the first domain's; with no domain stored, the form keeps what it holds.
 */
export function resetState(domains: DomainMap, state: EditState): EditState {
  const names = Object.keys(domains);
  if (names.length === 0) return { ...state, adding: false };
  const currentDomain = storedConfig(domains, state.currentDomain) ? state.currentDomain : names[0];
  return { adding: false, currentDomain, editedConfig: DomainConfigUtil.duplicate(domains[currentDomain]) };
}
