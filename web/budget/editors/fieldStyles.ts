// Shared class names of the editors' plain form controls (the frame's Input covers text fields).
export const textAreaClass =
  'min-h-[64px] w-full rounded-md border border-border bg-input px-3 py-2 text-sm text-foreground placeholder:text-muted-foreground focus:outline-none focus:ring-2 focus:ring-ring';
export const selectClass =
  'h-10 w-full rounded-md border border-border bg-input px-3 text-sm text-foreground focus:outline-none focus:ring-2 focus:ring-ring';
export const negativeClass = 'text-red-400 light:text-red-600';
export const positiveClass = 'text-emerald-400 light:text-emerald-600';
