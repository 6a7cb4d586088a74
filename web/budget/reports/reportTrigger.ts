// How a caller draws its own menu entry for a report: the entry calls `onClick` and may show `exporting`.
import type { ReactNode } from 'react';

export interface ReportTriggerProps {
  onClick: () => void;
  exporting: boolean;
}

export type RenderReportTrigger = (props: ReportTriggerProps) => ReactNode;

export const errorMessage = (error: unknown) => (error instanceof Error ? error.message : String(error));
