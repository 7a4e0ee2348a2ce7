import { render } from "solid-js/web";
import "./index.css";
import { App } from "./foundation/app";

const root = document.getElementById("root");
if (!root) throw new Error("index.html has no #root element");
render(() => <App />, root);
