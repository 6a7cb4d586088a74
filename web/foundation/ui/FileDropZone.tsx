// A file field drawn as a dashed zone: clicking opens the file picker, and dropping files on it hands them
// over the same way. While files are dragged over it, it is highlighted and its children learn so.
import { useState, type DragEvent, type ReactNode } from 'react';
import { cn } from './cn';

export interface FileDropZoneProps {
  /** The picker's accessible name ("Spreadsheet file"). */
  label: string;
  accept?: string;
  multiple?: boolean;
  disabled?: boolean;
  className?: string;
  onFiles: (files: File[]) => void;
  children: (dragging: boolean) => ReactNode;
}

export function FileDropZone({ label, accept, multiple = false, disabled = false, className, onFiles, children }: FileDropZoneProps) {
  const [dragging, setDragging] = useState(false);
  const hand = (files: File[]) => {
    if (disabled || files.length === 0) return;
    onFiles(multiple ? files : files.slice(0, 1));
  };
  const over = (event: DragEvent) => {
    event.preventDefault();
    if (!disabled) setDragging(true);
  };
  return (
    <label
      data-dragging={dragging ? 'true' : undefined}
      onDragEnter={over}
      onDragOver={over}
      onDragLeave={(event) => {
        // Moving onto a child is not leaving the zone.
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDragging(false);
      }}
      onDrop={(event) => {
        event.preventDefault();
        setDragging(false);
        hand(Array.from(event.dataTransfer.files));
      }}
      className={cn(
        'grid cursor-pointer place-items-center gap-1 rounded-lg border border-dashed p-4 transition-colors',
        dragging ? 'border-primary bg-primary/10' : 'border-border',
        disabled && 'cursor-not-allowed opacity-60',
        className,
      )}
    >
      {children(dragging)}
      <input
        type="file"
        className="hidden"
        aria-label={label}
        accept={accept}
        multiple={multiple}
        disabled={disabled}
        onChange={(event) => {
          const files = Array.from(event.target.files ?? []);
          event.target.value = '';
          hand(files);
        }}
      />
    </label>
  );
}
