import { useContext } from 'react';
import { ConfirmContext, type ConfirmService } from './confirmContext';

/** The shared confirmation service: `const { confirm } = useConfirm(); if (await confirm('Delete?')) ...` */
export function useConfirm(): ConfirmService {
  const service = useContext(ConfirmContext);
  if (!service) throw new Error('useConfirm must be used within a ConfirmProvider');
  return service;
}
