export function App() {
  return <main>vardeko</main>;
}
