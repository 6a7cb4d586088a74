import { useState } from 'react';
import logoUrl from '../../public/brand/logo.svg';
import { cn } from './cn';

/** The product mark. It hides itself rather than show a broken image. */
export function Logo({ className }: { className?: string }) {
  const [failed, setFailed] = useState(false);
  if (failed) return null;
  return <img src={logoUrl} alt="Tourvane" className={cn('h-12 w-12', className)} onError={() => setFailed(true)} />;
}
