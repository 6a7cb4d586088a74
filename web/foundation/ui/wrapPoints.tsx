// Addresses (e-mail, web) in narrow cards: a line may break before each "@", "." and "/" rather than in the
// middle of a word; only an address part longer than the whole line is broken inside.
import { Fragment } from 'react';

export function WithWrapPoints({ text }: { text: string }) {
  const parts = text.split(/(?=[@./])/);
  return (
    <span className="min-w-0 [overflow-wrap:anywhere]">
      {parts.map((part, index) => (
        <Fragment key={index}>
          {index > 0 ? <wbr /> : null}
          {part}
        </Fragment>
      ))}
    </span>
  );
}
