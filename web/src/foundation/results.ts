// Result records of the page's file operations: a failure is carried as readable text instead of thrown.

/** `text`: the whole file; `error`: readable failure; neither: the file does not exist. */
export interface TextResult {
  text?: string;
  error?: string;
}

/** `value`: the payload; `error`: readable failure; neither: the file does not exist. */
export interface ValueResult<T> {
  value?: T;
  error?: string;
}

/** `resources`: names of the plain files in a resource folder; `error`: the failure. */
export interface ResourceListResult {
  resources?: string[];
  error?: string;
}
