// A test message to oneself through the backend's `send-push` function.
export interface PushInvoker {
  invoke(name: string, body: unknown): Promise<{ data: unknown; error: Error | null }>;
}

export async function sendTestPushToSelf(functions: PushInvoker, userId: string | null | undefined): Promise<unknown> {
  if (!userId) throw new Error('Not signed in');
  const { data, error } = await functions.invoke('send-push', {
    user_ids: [userId],
    title: 'Test push',
    body: 'If you can see this, the pipeline is alive.',
    data: { source: 'debug-test-button' },
  });
  if (error) throw error;
  return data;
}
