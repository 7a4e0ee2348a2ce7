import { render } from "solid-js/web";
import "./index.css";
import { App } from "./app-placeholder";

const root = document.getElementById("root");
if (!root) throw new Error("index.html has no #root element");
render(() => <App />, root);
