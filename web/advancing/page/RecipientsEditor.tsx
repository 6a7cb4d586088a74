// A card's recipients: the To field and the CC field (folded until opened or filled). Each saves 800 ms
// after the last key stroke, or at once when the field is left with an unsaved change; every key stroke is also
// reported at once, so the card can offer sending while the field is still being typed in.
import { useEffect, useRef, useState } from 'react';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';

interface FieldProps {
  id: string;
  label: string;
  placeholder: string;
  value: string;
  onSave: (value: string) => Promise<void>;
  onTyping?: (value: string) => void;
}

function RecipientField({ id, label, placeholder, value, onSave, onTyping }: FieldProps) {
  const [text, setText] = useState(value);
  const dirty = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // A value from outside replaces the text only while the user has no unsaved change.
  useEffect(() => {
    if (!dirty.current) setText(value);
    else if (value === text) dirty.current = false;
  }, [value, text]);

  const save = (next: string) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (!dirty.current) return;
    void onSave(next)
      .then(() => {
        dirty.current = false;
      })
      .catch((error: unknown) => console.error('[advance] recipients not saved:', error));
  };

  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor={id}>{label}</Label>
      <Input
        id={id}
        value={text}
        placeholder={placeholder}
        onChange={(event) => {
          const next = event.target.value;
          setText(next);
          onTyping?.(next);
          dirty.current = true;
          if (timer.current) clearTimeout(timer.current);
          timer.current = setTimeout(() => save(next), 800);
        }}
        onBlur={() => save(text)}
      />
    </div>
  );
}

export function RecipientsEditor({ cardKey, to, cc, onSave, onTypingTo }: { cardKey: string; to: string; cc: string; onSave: (cc: boolean, value: string) => Promise<void>; onTypingTo?: (value: string) => void }) {
  const [ccOpen, setCcOpen] = useState(cc.trim() !== '');
  const showCc = ccOpen || cc.trim() !== '';
  return (
    <div className="flex flex-col gap-2">
      <RecipientField id={`to-${cardKey}`} label="To" placeholder="Enter email addresses, separated by commas" value={to} onSave={(value) => onSave(false, value)} onTyping={onTypingTo} />
      {showCc ? (
        <>
          <RecipientField id={`cc-${cardKey}`} label="CC" placeholder="CC recipients, separated by commas" value={cc} onSave={(value) => onSave(true, value)} />
          <button type="button" className="self-start text-xs text-muted-foreground hover:underline" onClick={() => setCcOpen(false)}>
            hide
          </button>
        </>
      ) : (
        <button type="button" className="self-start text-xs text-primary hover:underline" onClick={() => setCcOpen(true)}>
          Add CC recipients
        </button>
      )}
    </div>
  );
}
