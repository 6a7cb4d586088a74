// Writing to the administrators: the message is stored first, then the support inbox is told by mail.
import { CheckCircle2 } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { navigateToPage } from '../../app/navigation/navigateToPage';
import { settings } from '../../foundation/settings';
import { useToast } from '../../app/toast/useToast';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../foundation/ui/card';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { appClient } from '../../app/wiring/appClient';
import { displayName, useCurrentUser } from '../currentUser';
import { PageColumn, textareaClass } from '../pageParts';
import { siteAddress } from '../../foundation/siteAddress';
import { contactAdminMail, SUPPORT_INBOX } from './supportMessages';

export default function ContactAdmin() {
  const { user } = useCurrentUser();
  const { toast } = useToast();
  const [subject, setSubject] = useState('');
  const [body, setBody] = useState('');
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);
  if (!user) return <SpinnerScreen text="Loading..." />;
  const name = displayName(user);

  const send = async (event: FormEvent) => {
    event.preventDefault();
    if (!subject.trim() || !body.trim()) return;
    setSending(true);
    try {
      await appClient.entities.Message.create({
        sender_email: user.email ?? '', sender_name: name, recipient_email: SUPPORT_INBOX, subject, body, status: 'unread',
      });
    } catch (error) {
      console.error('[ContactAdmin] Sending failed:', error);
      toast({ title: 'Failed to send message', variant: 'destructive' });
      setSending(false);
      return;
    }
    // The message is kept whatever becomes of the mail.
    const mail = contactAdminMail({ name, email: user.email ?? '', subject, body, site: siteAddress() });
    if (settings.supportInboxEmail) {
      await appClient.integrations.Core.SendEmail({ to: settings.supportInboxEmail, ...mail })
        .catch((error: unknown) => console.warn('[ContactAdmin] Support mail failed:', error));
    } else {
      console.warn('[ContactAdmin] No support inbox address is configured (TOURVANE_SUPPORT_INBOX_EMAIL); the message waits in the inbox');
    }
    setSending(false);
    setSent(true);
  };

  return (
    <PageColumn title="Contact Admin" subtitle="Send a message to the administrator" back="Tours">
      {sent ? (
        <Card className="flex flex-col items-center gap-3 p-8 text-center">
          <CheckCircle2 className="h-12 w-12 text-success" aria-hidden />
          <h2 className="text-xl font-semibold">Message Sent!</h2>
          <p className="text-sm text-muted-foreground">Your message has been sent to the admin. You&apos;ll receive a response via email.</p>
          <div className="flex gap-3">
            <Button variant="secondary" onClick={() => { setSubject(''); setBody(''); setSent(false); }}>Send Another Message</Button>
            <Button onClick={() => navigateToPage('Tours')}>Back to Tours</Button>
          </div>
        </Card>
      ) : (
        <Card>
          <CardHeader>
            <CardTitle>Send a Message</CardTitle>
            <CardDescription>We&apos;ll get back to you as soon as possible</CardDescription>
          </CardHeader>
          <CardContent>
            <form className="flex flex-col gap-4" onSubmit={(event) => void send(event)}>
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="contact-from">From</Label>
                <Input id="contact-from" value={name} disabled readOnly />
              </div>
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="contact-subject">Subject *</Label>
                <Input id="contact-subject" placeholder="What's this about?" required value={subject} onChange={(e) => setSubject(e.target.value)} />
              </div>
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="contact-body">Message *</Label>
                <textarea id="contact-body" className={textareaClass} placeholder="Type your message here..." required value={body} onChange={(e) => setBody(e.target.value)} />
              </div>
              <Button type="submit" disabled={sending}>{sending ? 'Sending...' : 'Send Message'}</Button>
            </form>
          </CardContent>
        </Card>
      )}
    </PageColumn>
  );
}
