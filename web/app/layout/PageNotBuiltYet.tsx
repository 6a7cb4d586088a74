import { Link } from 'react-router';

/**
 * Holds the address of a page of the route table that this version does not have yet, so links and
 * redirects to it keep their address (and work unchanged once the page exists).
 */
export function PageNotBuiltYet() {
  return (
    <section className="mx-auto flex max-w-md flex-col items-center gap-3 px-4 py-24 text-center">
      <h1 className="text-xl font-semibold">Not available yet</h1>
      <p className="text-sm text-muted-foreground">This page is not part of this version of Tourvane yet.</p>
      <Link to="/" className="text-sm font-medium text-primary hover:underline">
        Go home
      </Link>
    </section>
  );
}
