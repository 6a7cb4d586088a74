// The rules a new password must meet, shared by sign-up and the password reset.

export const MIN_PASSWORD_LENGTH = 6;

/** The first rule the pair breaks, in the words the user sees, or undefined when it is acceptable. */
export function newPasswordProblem(password: string, confirmation: string): string | undefined {
  if (password !== confirmation) return 'Passwords do not match';
  if (password.length < MIN_PASSWORD_LENGTH) return 'Password must be at least 6 characters';
  return undefined;
}
