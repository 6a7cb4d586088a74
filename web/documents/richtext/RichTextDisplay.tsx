import { useMemo, type MouseEvent } from 'react';
import { cn } from '../../foundation/ui/cn';
import { openLinkInAppBrowser } from './openInAppBrowser';
import { richTextForDisplay } from './richTextContent';
import './richTextDisplay.css';

export interface RichTextDisplayProps {
  content: string | null | undefined;
  className?: string;
}

/** Shows a stored note: bare addresses become links, then everything outside the allow-list is removed. */
export function RichTextDisplay({ content, className }: RichTextDisplayProps) {
  const html = useMemo(() => richTextForDisplay(content), [content]);
  if (html === '') return null;

  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    const link = (event.target as Element).closest?.('a');
    const href = link?.getAttribute('href');
    if (href && openLinkInAppBrowser(href)) event.preventDefault();
  };

  return (
    <div
      className={cn('rich-text-display', className)}
      onClick={onClick}
      // The markup has just been through the display allow-list.
      dangerouslySetInnerHTML={{ __html: html }}
    />
  );
}
