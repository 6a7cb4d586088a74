// How a caller draws its own menu entry for a report: the entry calls `onClick`, is disabled while `exporting`
// (an export runs, or the budget is still being read) and shows `progress` while an export runs.
import type { ReactNode } from 'react';

export interface ReportTriggerProps {
  onClick: () => void;
  exporting: boolean;
  progress: string | null;
}

export type RenderReportTrigger = (props: ReportTriggerProps) => ReactNode;

export const errorMessage = (error: unknown) => (error instanceof Error ? error.message : String(error));
