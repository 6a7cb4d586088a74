import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { pagePath } from '../navigation/pagePath';
import { isPageBuilt } from './builtPages';

/** A link to a page by name; a page that is not built yet renders as a disabled item. */
export function PageLink({ page, className, title, children, onClick }: { page: string; className?: string; title?: string; children: ReactNode; onClick?: () => void }) {
  if (!isPageBuilt(page)) {
    return (
      <span aria-disabled="true" title={title} className={`${className ?? ''} cursor-not-allowed opacity-50`}>
        {children}
      </span>
    );
  }
  return (
    <Link to={pagePath(page)} className={className} title={title} onClick={onClick}>
      {children}
    </Link>
  );
}
