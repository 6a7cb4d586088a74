// The allocation dialog's balance: what of an expense is still to place, to the cent, and when it may be
// confirmed (at least one allocation and nothing left to place).
import { Decimal, sumDecimals, toDecimal, type DecimalInput } from '../../budget/money';

export function remainingToAllocate(expenseAmount: DecimalInput | null | undefined, allocated: readonly DecimalInput[]): Decimal {
  return toDecimal(expenseAmount).sub(sumDecimals(allocated)).roundCents();
}

export function canConfirmAllocation(expenseAmount: DecimalInput | null | undefined, allocated: readonly DecimalInput[]): boolean {
  return allocated.length > 0 && remainingToAllocate(expenseAmount, allocated).isZero();
}
