export function NotFoundPage() {
  return <div>Not found</div>;
}
