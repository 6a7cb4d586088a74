import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { pagePath } from '../navigation/pagePath';

/** A link to a page by name. */
export function PageLink({ page, className, title, children, onClick }: { page: string; className?: string; title?: string; children: ReactNode; onClick?: () => void }) {
  return (
    <Link to={pagePath(page)} className={className} title={title} onClick={onClick}>
      {children}
    </Link>
  );
}
