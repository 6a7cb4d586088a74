// The submission of the public form, in its order: the message (when there is one), the response,
// then the notice to the tour team, whose failure is only logged.
import type { AdvanceAttachment } from '../attachmentLinks';
import { answeredSenderEmail } from '../formQuestions';

export interface SubmitCalls {
  submitMessage: (token: string, message: string, senderEmail: string | null, attachments: AdvanceAttachment[]) => Promise<void>;
  submitAnswers: (token: string, answers: Record<string, unknown>) => Promise<void>;
  notify: (token: string) => Promise<void>;
}

export interface Submission {
  token: string;
  answers: Record<string, unknown>;
  message: string;
  attachments: AdvanceAttachment[];
}

/** Runs the submission; throws with the text the alert shows after "Failed to submit form: ". */
export async function submitAdvanceSubmission(submission: Submission, calls: SubmitCalls): Promise<void> {
  const message = submission.message.trim();
  if (message !== '' || submission.attachments.length > 0) {
    try {
      await calls.submitMessage(submission.token, message, answeredSenderEmail(submission.answers), submission.attachments);
    } catch (error) {
      const what = submission.attachments.length > 0 ? 'attachments' : 'message';
      throw new Error('Failed to save ' + what + ': ' + ((error instanceof Error && error.message) || 'unknown error'), { cause: error });
    }
  }
  try {
    await calls.submitAnswers(submission.token, submission.answers);
  } catch (error) {
    const reason = error instanceof Error ? error.message : '';
    throw new Error(reason.includes('already_submitted') ? 'This form was already submitted' : 'Failed to save response', { cause: error });
  }
  try {
    await calls.notify(submission.token);
  } catch (error) {
    console.warn('[advance-form] notifying the tour team failed:', error);
  }
}
