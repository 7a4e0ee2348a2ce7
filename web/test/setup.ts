// The waits of the testing library look for what the page shows after host requests; see testTimeout.
import { configure } from "@solidjs/testing-library";

configure({ asyncUtilTimeout: 10_000 });
