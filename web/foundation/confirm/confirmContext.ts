import { createContext } from 'react';
import type { ConfirmRequest } from './confirmRequest';

export interface ConfirmService {
  /** Asks the user; answers true when they confirm and false for any other way out. */
  confirm(request?: ConfirmRequest): Promise<boolean>;
}

export const ConfirmContext = createContext<ConfirmService | null>(null);
