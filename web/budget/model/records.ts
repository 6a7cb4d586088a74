// The record types of a budget, as the entity interface reads them.
import type { EntityRecord } from '../../store/entityMap';

export type SalaryLine = EntityRecord<'SalaryLineItem'>;
export type AccommodationLine = EntityRecord<'AccommodationLineItem'>;
export type BusExpenseLine = EntityRecord<'BusExpenseLineItem'>;
export type BudgetItemLine = EntityRecord<'BudgetLineItem'>;
export type AnyBudgetLine = SalaryLine | AccommodationLine | BusExpenseLine | BudgetItemLine;
export type BudgetNoteRecord = EntityRecord<'BudgetNote'>;
export type ManualActualRecord = EntityRecord<'ManualActual'>;
export type AdjustmentRecord = EntityRecord<'ActualAdjustment'>;
export type AllocationRecord = EntityRecord<'BudgetAllocation'>;
export type CustomCategoryRecord = EntityRecord<'CustomBudgetCategory'>;
export type ScenarioRecord = EntityRecord<'BudgetScenario'>;
export type IncomeRecord = EntityRecord<'Income'>;
export type FundingSourceRecord = EntityRecord<'FundingSource'>;
export type ExpenseRecord = EntityRecord<'Expense'>;
export type SnapshotRecord = EntityRecord<'BudgetSnapshot'>;
