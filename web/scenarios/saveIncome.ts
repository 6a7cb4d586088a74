// Writing what the income form hands over: a new entry, or {id, data} for an edited one.
import type { IncomeRecord } from '../budget/model/records';
import { appClient } from '../app/wiring/appClient';
import type { IncomeSubmission } from './IncomeForm';

const isUpdate = (submission: IncomeSubmission): submission is { id: string; data: Partial<IncomeRecord> } => 'data' in submission;

export async function saveIncome(submission: IncomeSubmission): Promise<void> {
  if (isUpdate(submission)) await appClient.entities.Income.update(submission.id, submission.data);
  else await appClient.entities.Income.create(submission);
}
