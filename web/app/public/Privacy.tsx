import { ContactLines, LegalPage, type LegalSection } from './LegalPage';

const SECTIONS: LegalSection[] = [
  {
    heading: 'Introduction',
    body: (
      <p>
        Tourvane helps artists, tour managers and production teams plan and run concert tours. This policy explains what
        information the service keeps about you, why it keeps it, and the choices you have. It applies to the desktop
        application, the web application and the public pages of the service.
      </p>
    ),
  },
  {
    heading: 'Information We Collect',
    body: (
      <>
        <p>
          Account information: your e-mail address, your name, your profile picture if you add one, and a password that
          is stored only in hashed form.
        </p>
        <p>
          Tour information you and your team enter: artists, tours, show dates, day sheets, contacts, travel and
          accommodation details, budgets, expenses and receipts, riders, advancing answers and merchandise figures.
        </p>
        <p>
          Technical information needed to run the service, such as the time of your last synchronisation and error
          messages your device reports when something fails.
        </p>
      </>
    ),
  },
  {
    heading: 'How We Use Your Information',
    body: (
      <p>
        We use your information to provide the service: to sign you in, to keep your tour data in step across your
        devices and your team, to send the e-mails you ask for (invitations, password resets, advance requests), and to
        answer your support questions. We do not sell your information and we do not use it for advertising.
      </p>
    ),
  },
  {
    heading: 'Google User Data',
    body: (
      <>
        <p>
          If you connect a Google mail account for advancing, Tourvane asks only for the access it needs to send advance
          e-mails on your behalf and to read the replies to them, and uses that access for nothing else.
        </p>
        <p>
          Tourvane's use of information received from Google APIs adheres to the Google API Services User Data Policy,
          including its Limited Use requirements. You can disconnect the account from your profile at any time, which
          deletes the stored tokens.
        </p>
      </>
    ),
  },
  {
    heading: 'Data Storage and Security',
    body: (
      <p>
        Your data is stored in a hosted database protected by per-row access rules, so that each person sees only the
        artists and tours they belong to. Connections are encrypted. On your device, a copy of your data is kept so the
        application works offline; your session keys are held in the operating system's protected credential store.
      </p>
    ),
  },
  {
    heading: 'Data Retention',
    body: (
      <p>
        We keep your information for as long as your account exists. Deleted tours stay in the bin until they are
        removed for good. When you close your account, your personal information is deleted; tour records shared with a
        team remain with that team.
      </p>
    ),
  },
  {
    heading: 'Data Sharing',
    body: (
      <p>
        Information you put in a tour is shared with the members of that tour and its artist, according to the access
        they have been given. Information you send to a promoter or venue through advancing reaches them. We share data
        with the service providers that host and run the service, only as far as they need it to do so, and when the law
        requires it.
      </p>
    ),
  },
  {
    heading: 'Your Rights',
    body: (
      <p>
        You can see and correct your profile at any time, export your tour data, and ask us for a copy of the
        information we hold about you or for its deletion. Where the law gives you further rights, such as objecting to
        a use of your data, contact us and we will answer within one month.
      </p>
    ),
  },
  {
    heading: 'Cookies and Tracking',
    body: (
      <p>
        Tourvane uses the storage of your browser or device only to keep you signed in, remember your settings (such as
        the light or dark theme) and hold your offline data. It uses no advertising cookies and no tracking across other
        sites.
      </p>
    ),
  },
  {
    heading: 'Third-Party Services',
    body: (
      <p>
        Some features use outside services: maps and route planning, weather forecasts, exchange rates, flight
        information and an assistant that reads documents you upload. Only the information a feature needs is sent,
        when you use it. Those services have their own privacy policies.
      </p>
    ),
  },
  {
    heading: "Children's Privacy",
    body: (
      <p>
        Tourvane is a professional tool and is not meant for children under 16. We do not knowingly collect information
        from them; if you believe a child has given us information, contact us and we will delete it.
      </p>
    ),
  },
  {
    heading: 'Changes to This Policy',
    body: (
      <p>
        When this policy changes, the date at the top of this page changes with it. For important changes we will tell
        you in the application or by e-mail before they take effect.
      </p>
    ),
  },
  {
    heading: 'International Data Transfers',
    body: (
      <p>
        Touring crosses borders, and so may your data: it may be processed in countries other than your own. Where it
        is, we make sure it keeps the protection this policy describes, using the safeguards the law provides.
      </p>
    ),
  },
  {
    heading: 'Contact Us',
    body: (
      <>
        <p>Questions about this policy or your information are welcome:</p>
        <ContactLines />
      </>
    ),
  },
];

export default function Privacy() {
  return <LegalPage title="Privacy Policy" sections={SECTIONS} />;
}
